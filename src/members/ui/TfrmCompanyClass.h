/*
 * Declares the unit-type editor, a lookup editor with only a constructor.
 */
#pragma once
#include "members/ui/TMemberLookupWindow.h"

// "会员单位类型".
class TfrmCompanyClass : public TMemberLookupWindow {
    Q_OBJECT
public:
    explicit TfrmCompanyClass(QWidget *parent = nullptr);
};
