#pragma once
// Sample data the picture and fit tests draw the screens with: the longest
// texts a user meets.

#include <string>
#include <vector>

#include "MorvaneFanControl/core/update/UpdateRelease.h"
#include "Quellis/profiles/CurvePoint.h"
#include "tests/screens/ScreenWorld.h"

namespace morvane::screentest {

// Two custom profiles (a curve and a fixed share) and an application rule in force.
inline void addSampleProfilesAndRule(ScreenWorld& world) {
    Settings settings = world.model->settings();
    settings.customProfiles = {
        {"quiet-desk", "Quiet desk",
         ProfileMode::curve(FanCurve(SensorGroup::cpu, {{45, 0}, {62, 25}, {78, 60}, {92, 100}}, 3)), false},
        {"render", "Render night", ProfileMode::fixed(64), false}};
    settings.rules.apps.push_back({"org.example.PhotoLab", "Photo Lab", "quiet-desk"});
    world.model->setSettings(settings);
}

// An update on offer, with a long first note.
inline UpdateRelease sampleRelease() {
    UpdateRelease r;
    r.version = "1.4.0";
    r.notes = std::vector<std::string>{
        "Quieter curves on long loads, and a fuse that trips earlier when the machine is very hot; "
        "the menu bar shows both values now.",
        "Second note"};
    return r;
}

}  // namespace morvane::screentest
