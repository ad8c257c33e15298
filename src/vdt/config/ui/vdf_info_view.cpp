/*
 * Shows the text of the item the tree names and, when that item is a field, binds the three check
 * boxes to the field's required, incremental and clear-every-reading bytes. OnUpdate rebinds
 * m_pField and sets the boxes, and Forget drops the binding before its record is deleted. A click
 * writes straight into the field, has the tree redraw it when the required flag changes, and marks
 * the document modified.
 */
#include "vdt/config/ui/vdf_info_view.h"

#include "readings/vdf_file.h"
#include "vdt/config/ui/vdf_child_frame.h"
#include "vdt/config/ui/vdf_tree_view.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

CVDFInfoView::CVDFInfoView(CVDFChildFrame &frame) : m_frame(frame)
{
    setObjectName(QStringLiteral("CVDFInfoView"));
    auto *grid = new QGridLayout(this);
    m_pText = new QLineEdit(this);
    m_pText->setObjectName(QStringLiteral("itemSelected"));
    m_pText->setReadOnly(true);
    m_pRequired = new QCheckBox(QStringLiteral("Required"), this);
    m_pIncremental = new QCheckBox(QStringLiteral("Incremental"), this);
    m_pClear = new QCheckBox(QStringLiteral("Clear Every Reading"), this);
    m_pRequired->setObjectName(QStringLiteral("required"));
    m_pIncremental->setObjectName(QStringLiteral("incremental"));
    m_pClear->setObjectName(QStringLiteral("clearEveryReading"));
    grid->addWidget(new QLabel(QStringLiteral("Item Selected"), this), 0, 0);
    grid->addWidget(m_pText, 0, 1, 1, 3);
    grid->addWidget(m_pRequired, 1, 1);
    grid->addWidget(m_pIncremental, 1, 2);
    grid->addWidget(m_pClear, 1, 3);
    // Column 3 and row 2 take the spare space, so the controls stay packed at the top left.
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(2, 1);
    for (QCheckBox *box : {m_pRequired, m_pIncremental, m_pClear}) {
        // The boxes start disabled until a field is shown.
        box->setEnabled(false);
        // clicked fires only on user action, not on setChecked, so OnUpdate filling the boxes
        // writes nothing back to the field.
        connect(box, &QCheckBox::clicked, this, [this, box] { onBox(box); });
    }
}

void CVDFInfoView::OnUpdate(int, VDF_RECORD *record, const QString &text)
{
    m_pText->setText(text);
    // A record of any other level, or null, leaves m_pField null; the boxes are disabled but keep
    // their last checked states.
    m_pField = record && record->level() == VdfLevel::Field ? static_cast<VDF_FIELD *>(record) : nullptr;
    for (QCheckBox *box : {m_pRequired, m_pIncremental, m_pClear})
        box->setEnabled(m_pField != nullptr);
    if (m_pField) {
        m_pClear->setChecked(m_pField->clearEveryReading != 0);
        m_pRequired->setChecked(m_pField->required != 0);
        m_pIncremental->setChecked(m_pField->incremental != 0);
    }
}

void CVDFInfoView::Forget()
{
    // The text stays shown; only the binding and the boxes' enabled state are dropped.
    m_pField = nullptr;
    for (QCheckBox *box : {m_pRequired, m_pIncremental, m_pClear})
        box->setEnabled(false);
}

void CVDFInfoView::onBox(QCheckBox *box)
{
    if (!m_pField)
        return;
    // Flags are stored as 0 or 1.
    const std::uint8_t value = box->isChecked() ? 1 : 0;
    if (box == m_pRequired) {
        m_pField->required = value;
        // Only the required flag changes how the tree shows the field.
        m_frame.tree()->ShowRequired(m_pField);
    } else if (box == m_pIncremental) {
        m_pField->incremental = value;
    } else {
        m_pField->clearEveryReading = value;
    }
    m_frame.SetModified();
}
