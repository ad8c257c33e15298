/*
 * Loads the batch settings from the profile when built and shows three spin boxes, each ranged
 * from 0 to its maximum, with the delay row hidden. On OK, accept copies all three values back,
 * saves them to the profile and then closes the dialog.
 */
#include "vdtr/ui/batch_dlg.h"

#include "common/ui/dialog_buttons.h"
#include "vdtr/messages.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

CBatchDlg::CBatchDlg(Profile &profile, QWidget *parent)
    : QDialog(parent), m_profile(profile), m_settings(LoadBatchSettings(profile))
{
    setWindowTitle(QString::fromLatin1(msg::kBatchReadingsTitle));
    auto makeBox = [this](int maximum, int value, const char *name) {
        auto *box = new QSpinBox(this);
        box->setRange(0, maximum);
        // QSpinBox clamps a stored value above the maximum to the maximum, and that clamped value
        // is what OK saves.
        box->setValue(value);
        box->setObjectName(QString::fromLatin1(name));
        return box;
    };
    m_readings = makeBox(BatchSettings::kMaxReadings, m_settings.readings, "readings");
    m_duration = makeBox(BatchSettings::kMaxDuration, m_settings.duration, "duration");
    m_delay = makeBox(BatchSettings::kMaxDelay, m_settings.delay, "delay");

    auto *form = new QFormLayout;
    form->addRow(QString::fromLatin1(msg::kNoOfReadings), m_readings);
    form->addRow(QString::fromLatin1(msg::kDuration), m_duration);
    auto *delayLabel = new QLabel(QString::fromLatin1(msg::kDelay), this);
    form->addRow(delayLabel, m_delay);
    // The delay label and box are hidden but stay in the form, so accept still reads the delay and
    // saves it unchanged.
    delayLabel->hide();
    m_delay->hide();

    auto *buttons = okCancelButtons(this);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Wide enough for its title.
    setMinimumWidth(280);
}

void CBatchDlg::accept()
{
    m_settings.readings = m_readings->value();
    m_settings.duration = m_duration->value();
    // The hidden delay is saved along with the shown values, so a save never drops it.
    m_settings.delay = m_delay->value();
    SaveBatchSettings(m_profile, m_settings);
    QDialog::accept();
}
