#pragma once
class WindowRegistry;

// The shift handover window.
void RegisterFundWindows(WindowRegistry &registry);
