/*
 * Reads an XML property list into Json, then answers lookups of text keys with defaults.
 */
#include "MorvaneFanControl/core/support/BundleInfo.h"

#include <QFile>
#include <QXmlStreamReader>

#include "MorvaneFanControl/core/support/BuildNumber.h"
#include "Quellis/support/Bundle.h"

namespace morvane {

namespace {

// One property-list value at the reader's current start element.
Json readValue(QXmlStreamReader& xml) {
    // Recursive: each branch consumes its element up to its end tag.
    const auto name = xml.name();
    if (name == u"dict") {
        Json dict = Json::object();
        std::string key;
        // Keys and values alternate; a repeated key keeps its last value, and a value with no key
        // before it goes under the empty key.
        while (xml.readNextStartElement()) {
            if (xml.name() == u"key") {
                key = xml.readElementText().toStdString();
            } else {
                dict[key] = readValue(xml);
            }
        }
        return dict;
    }
    if (name == u"array") {
        Json array = Json::array();
        while (xml.readNextStartElement()) array.push_back(readValue(xml));
        return array;
    }
    if (name == u"true" || name == u"false") {
        const bool value = name == u"true";
        // Empty elements; skipping moves the reader past their end tag.
        xml.skipCurrentElement();
        return value;
    }
    const auto text = xml.readElementText();
    if (name == u"integer") {
        bool ok = false;
        const auto number = text.toLongLong(&ok);
        // A number that does not parse becomes null.
        return ok ? Json(number) : Json();
    }
    if (name == u"real") {
        bool ok = false;
        const auto number = text.toDouble(&ok);
        return ok ? Json(number) : Json();
    }
    // string, date and data keep their text.
    return text.toStdString();
}

}  // namespace

BundleInfo BundleInfo::main() {
    // .../Contents/MacOS/program -> .../Contents/Info.plist
    return read(Bundle::executablePath().parent_path().parent_path() / "Info.plist");
}

BundleInfo BundleInfo::read(const std::filesystem::path& plist) {
    QFile file(QString::fromStdString(plist.string()));
    if (!file.open(QIODevice::ReadOnly)) return BundleInfo();
    QXmlStreamReader xml(&file);
    // The root must be plist and its first child a dict; anything else gives the empty BundleInfo.
    if (!xml.readNextStartElement() || xml.name() != u"plist") return BundleInfo();
    if (!xml.readNextStartElement() || xml.name() != u"dict") return BundleInfo();
    auto values = readValue(xml);
    if (xml.hasError()) return BundleInfo();
    return BundleInfo(std::move(values));
}

const Json* BundleInfo::value(std::string_view key) const {
    const auto found = values_.find(key);
    return found == values_.end() ? nullptr : &*found;
}

std::optional<std::string> BundleInfo::text(std::string_view key) const {
    const auto* found = value(key);
    if (!found || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

std::string BundleInfo::version() const { return text(versionKey).value_or("?"); }

// A missing key parses as "0"; text that is not a build number also gives 0.
std::int64_t BundleInfo::build() const { return BuildNumber::parse(text(buildKey).value_or("0")).value_or(0); }

std::string BundleInfo::commit() const { return text(commitKey).value_or(""); }

}  // namespace morvane
