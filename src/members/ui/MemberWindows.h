#pragma once
class WindowRegistry;

// Registers the member area's windows with the main window's registry.
void RegisterMemberWindows(WindowRegistry &registry);
