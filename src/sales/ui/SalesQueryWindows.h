#pragma once
class WindowRegistry;

// Registers the sales query windows (sale and return lines, sale and return
// receipts) with the main window's registry, and tells the query dialog
// where their rows come from.
void RegisterSalesQueryWindows(WindowRegistry &registry);
// Only the query dialog's part (for the windows' tests).
void RegisterSalesQuerySources();
