#pragma once
// The handover and fund summary receipt: the figures of the window in
// pairs, the first of a pair cut to 19 bytes and the second after it.
#include "devices/Receipt.h"
#include "finance/FundFigures.h"

namespace fund {

struct ReceiptHeading {
    QString caption;   // the window caption
    Period period;
    QString who;       // the operator (handover) or the shop (fund summary)
    bool fundWindow = false;
};

// The receipt's lines (the paper feed is added by the printing route).
QStringList ReceiptLines(const ReceiptHeading &heading, const Figures &f);
zv::Receipt ReceiptOf(const ReceiptHeading &heading, const Figures &f);

} // namespace fund
