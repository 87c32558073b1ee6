#pragma once

namespace kivoru {
class PluginRegistry;
}

// Registers the desktop's platform plug-ins with the registry, in their fixed order.
void RegisterGeneratedPlugins(kivoru::PluginRegistry &registry);
