/*
 * Builds the settings card about the application: a brand mark, a muted line with the running
 * version, and a row of three link buttons. Each link goes through the one opener the card was
 * given. The site link opens the service's base address, the licence link hands the opener to
 * EULA::open, and the font-licence link first turns a bundle resource into a local file URL.
 */
#include "MorvaneFanControl/screens/settings/AboutCard.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <filesystem>
#include <optional>

#include "MorvaneFanControl/core/support/ServiceAddress.h"
#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/core/update/Updater.h"
#include "MorvaneFanControl/screens/common/Texts.h"
#include "MorvaneFanControl/screens/settings/SettingsRows.h"
#include "MorvaneFanControl/ui/kit/BrandMark.h"
#include "MorvaneFanControl/ui/kit/Label.h"
#include "MorvaneFanControl/ui/kit/LinkButton.h"
#include "Quellis/l10n/L10n.h"
#include "Quellis/support/Bundle.h"

namespace morvane {

using texts::q;

AboutCard::AboutCard(EULA::Opener opener, QWidget* parent) : Card(16, nullptr, parent), opener_(std::move(opener)) {
    setObjectName("settings.aboutCard");
    contentLayout()->setSpacing(8);
    contentLayout()->addWidget(new BrandMark(16), 0, Qt::AlignLeft);
    contentLayout()->addWidget(settingspage::smallText(
        L10n::text("settings.about", {{"version", Updater::currentVersion()}}), Theme::hex(Palette::Field::muted)));
    auto* links = new QHBoxLayout;
    links->setSpacing(14);
    const QUrl site = ServiceAddress::base();
    auto* web = new LinkButton(site.host());
    web->setObjectName("settings.website");
    // The address is read once at construction and captured by value; the button shows only its
    // host, but a click opens the full address.
    connect(web, &QPushButton::clicked, this, [this, site] { opener_(site); });
    auto* eula = new LinkButton(q(L10n::text("settings.eula")));
    eula->setObjectName("settings.eula");
    connect(eula, &QPushButton::clicked, this, [this] { EULA::open(opener_); });
    auto* fonts = new LinkButton(q(L10n::text("settings.fontLicenses")));
    fonts->setObjectName("settings.fontLicenses");
    connect(fonts, &QPushButton::clicked, this, [this] { openResource("Licenses", "txt"); });
    links->addWidget(web);
    links->addWidget(eula);
    links->addWidget(fonts);
    links->addStretch();
    contentLayout()->addLayout(links);
}

void AboutCard::openResource(const std::string& name, const std::string& ext) {
    // When Bundle::resource finds no such file it gives no path, the opener is not called, and the
    // click does nothing.
    if (const std::optional<std::filesystem::path> file = Bundle::resource(name, ext))
        opener_(QUrl::fromLocalFile(q(file->string())));
}

}  // namespace morvane
