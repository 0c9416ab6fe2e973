// Numbers read the same under a desktop locale whose decimal mark is a comma:
// the application runs under the user's locale (Qt takes it from LANG at
// start), and the interface shows the system's own number format.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLocale>
#include <QTemporaryDir>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "MorvaneFanControl/screens/sensors/SensorCards.h"
#include "MorvaneFanControl/screens/sensors/SensorsView.h"
#include "MorvaneFanControl/ui/kit/HeatBar.h"
#include "MorvaneFanControl/ui/kit/TemperatureTile.h"
#include "Quellis/support/CFormat.h"
#include "ScreenWorld.h"

namespace morvane {
namespace {

// The German locale, compiled into a private folder (the machine may have no
// compiled locales), in force as the desktop would set it while the test runs.
class GermanLocale : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        const std::string where = folder_.path().toStdString();
        const std::string make = "localedef -i de_DE -f UTF-8 '" + where + "/de_DE.UTF-8' >/dev/null 2>&1";
        ASSERT_EQ(std::system(make.c_str()), 0) << make;
        setenv("LOCPATH", where.c_str(), 1);
        setenv("LANG", "de_DE.UTF-8", 1);
        previous_ = std::setlocale(LC_ALL, nullptr);
        ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr);
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // The desktop's locale is in force: the C library writes a comma.
        char plain[16];
        std::snprintf(plain, sizeof plain, "%.1f", 71.43);
        ASSERT_STREQ(plain, "71,4");
    }
    void TearDown() override {
        std::setlocale(LC_ALL, previous_.c_str());
        unsetenv("LOCPATH");
        unsetenv("LANG");
        QLocale::setDefault(QLocale::c());
    }

private:
    QTemporaryDir folder_;
    std::string previous_;
};

SensorReading reading(double celsius) {
    SensorReading r;
    r.id = "Tp01";
    r.group = SensorGroup::cpu;
    r.celsius = celsius;
    return r;
}

TEST_F(GermanLocale, TemperaturesKeepTheirDecimalPoint) {
    L10n::set("en");
    EXPECT_EQ(CFormat::text("%.1f °C", 71.43), "71.4 °C");
    EXPECT_EQ(sensors::tileTemperature(reading(71.43)), "71.4 °C");
    EXPECT_NE(sensors::tileTooltip(reading(48.257)).find(": 48.26 °C"), std::string::npos)
        << sensors::tileTooltip(reading(48.257));
    EXPECT_EQ(TemperatureTile::tooltip(SensorGroup::cpu, 48.26), SensorGroup(SensorGroup::cpu).title() + ": 48.3 °C");
    EXPECT_EQ(HeatBar::tooltip(71.43), "71.4 °C");
    L10n::set(std::nullopt);
}

TEST_F(GermanLocale, TheSensorsPageShowsTheSystemsFormat) {
    screentest::ScreenWorld world(true);
    SensorsView view(*world.model);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    screentest::ScreenWorld::drain();
    const auto values = view.findChildren<QLabel*>("sensors.reading.value");
    ASSERT_FALSE(values.empty());
    for (const QLabel* value : values) {
        EXPECT_FALSE(value->text().contains(',')) << value->text().toStdString();
        EXPECT_TRUE(value->text().contains('.')) << value->text().toStdString();
        EXPECT_FALSE(value->parentWidget()->toolTip().contains(',')) << value->parentWidget()->toolTip().toStdString();
    }
}

}  // namespace
}  // namespace morvane
