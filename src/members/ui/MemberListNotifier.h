#pragma once
#include <QObject>

// Tells the open member windows that the member types or one of the member
// lookup lists (units, departments, ID documents) was changed in its editor,
// so that the type tree and the member rows on screen follow without
// reopening the window.
class MemberListNotifier : public QObject {
    Q_OBJECT
public:
    static MemberListNotifier &instance();

signals:
    // `types`: the member types changed (else a lookup list).
    void changed(bool types);
};
