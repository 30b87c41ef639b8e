#pragma once
class WindowRegistry;

// The stored statistics and the sales rankings.
void RegisterStatisticWindows(WindowRegistry &registry);
