#include "MemberListNotifier.h"

MemberListNotifier &MemberListNotifier::instance()
{
    static MemberListNotifier notifier;
    return notifier;
}
