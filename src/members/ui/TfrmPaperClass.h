/*
 * Declares the document-type lookup window, which adds only a constructor.
 */
#pragma once
#include "members/ui/TMemberLookupWindow.h"

// "证件类型".
class TfrmPaperClass : public TMemberLookupWindow {
    Q_OBJECT
public:
    explicit TfrmPaperClass(QWidget *parent = nullptr);
};
