/*
 * Declares the department-type editor, a lookup editor with only a constructor.
 */
#pragma once
#include "members/ui/TMemberLookupWindow.h"

// "会员部门类型".
class TfrmDeportmenClass : public TMemberLookupWindow {
    Q_OBJECT
public:
    explicit TfrmDeportmenClass(QWidget *parent = nullptr);
};
