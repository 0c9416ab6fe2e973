#pragma once
// The requirement every client must satisfy: the application's identifier,
// pinned to the helper's own leaf certificate when the helper has one (strong),
// the identifier alone in a development build signed ad hoc.

#include <string>

struct ClientRequirement {
    std::string text;
    bool strong = false;
};

ClientRequirement clientRequirement();
