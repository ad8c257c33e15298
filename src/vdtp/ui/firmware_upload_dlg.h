#pragma once
// CFirmwareUploadDlg: the modal upload of one image, with a label and a bar for each part
// (FPGA, SH4, TIX), a status line and Cancel. The upload starts by itself half a second
// after the dialog shows and runs on the event loop; Cancel (or Esc, or closing the window)
// ends the dialog at once, and the upload ends before it sends another frame. Once the
// upload has ended the button reads "Close".

#include "vdtp/firmware_upload.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class CVDTpDlg;
class QLabel;
class QProgressBar;
class QPushButton;
class QtReplyTimer;

class CFirmwareUploadDlg : public QDialog, private UploadObserver {
    Q_OBJECT
public:
    static constexpr int kStartDelayMs = 500;

    // Takes the port, the reply time-out and the prompter from the main dialog.
    CFirmwareUploadDlg(CVDTpDlg &parent, const std::string &path, std::uint64_t fileSize);
    ~CFirmwareUploadDlg() override;

    const CFirmwareUpload &upload() const { return *m_upload; }
    QLabel *partLabel(const char *partName) const;
    QProgressBar *partBar(const char *partName) const;
    QLabel *statusLabel() const { return m_status; }
    QPushButton *button() const { return m_button; }

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Row {
        const char *name;
        QLabel *label;
        QProgressBar *bar;
        std::uint64_t scale; // bar units per byte count, for images beyond the bar's range
    };
    Row *rowOf(const char *partName);
    const Row *rowOf(const char *partName) const;

    void partChosen(const FIRMWARE_PART &part, std::uint64_t barMaximum) override;
    void partLabelChanged(const FIRMWARE_PART &part, const char *label) override;
    void progressed(const FIRMWARE_PART &part, std::uint64_t count) override;
    void finished(int result) override;
    void settling(int waitMs) override;

    std::string m_path;
    std::uint64_t m_fileSize = 0;
    int m_replyTimeoutMs = 0;
    bool m_started = false;
    QtReplyTimer *m_timer = nullptr;
    std::unique_ptr<CFirmwareUpload> m_upload;
    std::array<Row, 3> m_rows{};
    QLabel *m_status = nullptr;
    QPushButton *m_button = nullptr;
};
