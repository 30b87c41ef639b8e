#pragma once
class WindowRegistry;

// Registers the daily income and expense windows with the main window's registry.
void RegisterExpenseWindows(WindowRegistry &registry);
