#pragma once
// The settings card about the application: the brand, the version, and links
// to the web site, the licence and the font licences.

#include <string>

#include "MorvaneFanControl/screens/update/EULA.h"
#include "MorvaneFanControl/ui/kit/Card.h"

namespace morvane {

class AboutCard : public Card {
public:
    explicit AboutCard(EULA::Opener opener, QWidget* parent = nullptr);

    // Opens the bundle resource name.ext; nothing when it does not exist.
    void openResource(const std::string& name, const std::string& ext);

private:
    EULA::Opener opener_;
};

}  // namespace morvane
