/*
 * Refills a combo box from a ChoiceList's items, data and selected index with its signals blocked,
 * so the refill itself sends no change signals.
 */
#include "vdt/calib/ui/choice_combo.h"

#include "common/ui/qt_text.h"

#include <QComboBox>
#include <QSignalBlocker>

void fillCombo(QComboBox *combo, const ChoiceList &list)
{
    const QSignalBlocker block(combo);
    combo->clear();
    for (const auto &item : list.items())
        combo->addItem(toQString(item.text), item.data);
    combo->setCurrentIndex(list.selected());
}
