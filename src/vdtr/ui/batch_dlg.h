#pragma once
// "Batch Readings": how many readings a batch takes and how long each lasts, kept in the
// profile. The delay is kept and sent as well but not shown.

#include "vdtr/batch_settings.h"

#include <QDialog>

class Profile;
class QSpinBox;

class CBatchDlg : public QDialog {
    Q_OBJECT
public:
    CBatchDlg(Profile &profile, QWidget *parent = nullptr);

    // The values as OK stored them.
    BatchSettings settings() const { return m_settings; }

    QSpinBox *readingsBox() const { return m_readings; }
    QSpinBox *durationBox() const { return m_duration; }
    QSpinBox *delayBox() const { return m_delay; }

public slots:
    void accept() override;

private:
    Profile &m_profile;
    BatchSettings m_settings;
    QSpinBox *m_readings = nullptr;
    QSpinBox *m_duration = nullptr;
    QSpinBox *m_delay = nullptr;
};
