#pragma once
class WindowRegistry;

// The shift handover and fund summary windows.
void RegisterFundWindows(WindowRegistry &registry);
