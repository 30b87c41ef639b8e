/*
 * Returns one notifier for the whole process, built on the first call and shared by emitters and
 * listeners.
 */
#include "CategoryNotifier.h"

CategoryNotifier &CategoryNotifier::instance()
{
    static CategoryNotifier notifier;
    return notifier;
}
