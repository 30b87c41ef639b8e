// Linked with every object of zv_core and without Qt Widgets: when a file of
// zv_core comes to need a widget, this program no longer links and the
// build stops. It is never run.
int main() { return 0; }
