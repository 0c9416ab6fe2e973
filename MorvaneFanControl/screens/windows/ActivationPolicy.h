#pragma once
// Whether the application presents itself as a regular application (while its
// main window exists) or as a menu-bar accessory. This desktop has no Dock, so
// the policy is state that others read and nothing more.
namespace morvane {

enum class ActivationPolicy { accessory, regular };

}  // namespace morvane
