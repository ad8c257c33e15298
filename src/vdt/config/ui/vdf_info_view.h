#pragma once
// The properties pane of a data-field window: the selected item's text and, for a field,
// its three flags as check boxes that change it.

#include <QWidget>

class CVDFChildFrame;
class QCheckBox;
class QLineEdit;
struct VDF_FIELD;
struct VDF_RECORD;

class CVDFInfoView : public QWidget {
    Q_OBJECT
public:
    explicit CVDFInfoView(CVDFChildFrame &frame);

    // A hint from the tree that names an item: shows its text and, for a field, its flags.
    void OnUpdate(int hint, VDF_RECORD *record, const QString &text);
    // Forgets the item shown (its record is about to go).
    void Forget();

    QLineEdit *itemText() const { return m_pText; }
    QCheckBox *requiredBox() const { return m_pRequired; }
    QCheckBox *incrementalBox() const { return m_pIncremental; }
    QCheckBox *clearBox() const { return m_pClear; }

private:
    void onBox(QCheckBox *box);

    CVDFChildFrame &m_frame;
    VDF_FIELD *m_pField = nullptr;
    QLineEdit *m_pText = nullptr;
    QCheckBox *m_pRequired = nullptr;
    QCheckBox *m_pIncremental = nullptr;
    QCheckBox *m_pClear = nullptr;
};
