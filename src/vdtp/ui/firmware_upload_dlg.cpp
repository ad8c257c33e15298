/*
 * Shows the upload of one image in a label and a bar for each of three parts, a status line and
 * one button. The dialog owns the CFirmwareUpload and feeds it three kinds of event: replies
 * through the main dialog's relay, the ends of its own timer, and the main dialog's port reports.
 * As the upload's observer, the dialog turns the upload's calls into bar ranges, bar values, label
 * texts and the status line. The upload starts from the first showEvent after a delay. The button
 * cancels until finished() renames it, and after that it closes the dialog as accepted.
 */
#include "vdtp/ui/firmware_upload_dlg.h"

#include "common/ui/window_caption.h"
#include "link/ui/link_gui.h"
#include "vdtp/messages.h"
#include "vdtp/ui/qt_reply_timer.h"
#include "vdtp/ui/vdtp_dlg.h"

#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <climits>
#include <cstring>

namespace {

// The rows top to bottom, as the part names they show at first.
constexpr const char *kRowNames[] = {"FPGA", "SH4", "TIX"};

} // namespace

CFirmwareUploadDlg::CFirmwareUploadDlg(CVDTpDlg &parent, const std::string &path, std::uint64_t fileSize)
    : QDialog(&parent), m_path(path), m_fileSize(fileSize), m_replyTimeoutMs(parent.replyTimeoutMs())
{
    setWindowTitle(QString::fromLatin1(msg::kUploadingCaption) + QFile::decodeName(QByteArray::fromStdString(path)));
    setWindowIcon(parent.windowIcon());

    auto *grid = new QGridLayout;
    // m_rows has three entries to match the three names. rowOf later finds a row by comparing a
    // part's name with these names, so a part with any other name updates nothing.
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        Row &row = m_rows[i];
        row.name = kRowNames[i];
        row.label = new QLabel(QString::fromLatin1(row.name), this);
        row.label->setObjectName(QString::fromLatin1(row.name) + QStringLiteral("Label"));
        // The width is measured from a sample text of a finished part. The label column therefore
        // keeps its width when a row's text grows.
        row.label->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("FPGA SUCCESSFULLY Updated  ")));
        row.bar = new QProgressBar(this);
        row.bar->setObjectName(QString::fromLatin1(row.name) + QStringLiteral("Bar"));
        row.bar->setRange(0, 100);
        row.bar->setValue(0);
        row.bar->setTextVisible(true);
        row.bar->setMinimumWidth(240);
        // A scale of 1 holds until partChosen sets the part's real range.
        row.scale = 1;
        grid->addWidget(row.label, int(i), 0);
        grid->addWidget(row.bar, int(i), 1);
    }
    grid->setColumnStretch(1, 1);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    // The wait after the finish is told in a sentence longer than the window is wide.
    m_status->setWordWrap(true);
    m_button = new QPushButton(QString::fromLatin1(msg::kCancelButton), this);
    m_button->setObjectName(QStringLiteral("cancel"));
    m_button->setDefault(true);
    connect(m_button, &QPushButton::clicked, this, &CFirmwareUploadDlg::reject);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_status, 1);
    bottom->addWidget(m_button);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(6);
    layout->addLayout(bottom);
    // The caption names the image by its whole path, mostly longer than the rows below.
    fitCaption(*this);

    // The timer is created before the upload, which keeps a reference to it. Both are owned by
    // this dialog, so they live exactly as long as the dialog does.
    m_timer = new QtReplyTimer(this);
    UploadObserver &observer = *this;
    m_upload = std::make_unique<CFirmwareUpload>(parent.programmerPort(), parent.prompter(), *m_timer, observer);
    // The connections use this dialog as their context, so they go away with it. Replies come from
    // the same relay the main dialog's connection test uses.
    connect(&parent.replyRelay(), &SerialReplyRelay::replyReady, this, [this] { m_upload->OnReplyReady(); });
    connect(m_timer, &QtReplyTimer::timedOut, this, [this] { m_upload->OnTimeout(); });
    connect(&parent, &CVDTpDlg::portReported, this, [this] { m_upload->OnPortReport(); });
}

CFirmwareUploadDlg::~CFirmwareUploadDlg() = default;

void CFirmwareUploadDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    m_status->clear();
    // The delay runs on the event loop. The check makes it do nothing if the dialog was hidden
    // meanwhile, or if the upload already runs or has finished. m_started keeps a second show from
    // scheduling the start again.
    QTimer::singleShot(kStartDelayMs, this, [this] {
        if (isVisible() && !m_upload->running() && !m_upload->finished())
            m_upload->Start(m_path, m_replyTimeoutMs);
    });
}

void CFirmwareUploadDlg::reject()
{
    // The button's text tells the state. Cancel means the upload still runs, so it is cancelled
    // and the dialog rejected. After finished() the text is Close, and this same path (Esc, the
    // window's close) accepts.
    if (m_button->text() == QString::fromLatin1(msg::kCancelButton)) {
        m_upload->Cancel();
        QDialog::reject();
        return;
    }
    QDialog::accept();
}

CFirmwareUploadDlg::Row *CFirmwareUploadDlg::rowOf(const char *partName)
{
    for (auto &row : m_rows) {
        if (std::strcmp(row.name, partName) == 0)
            return &row;
    }
    return nullptr;
}

const CFirmwareUploadDlg::Row *CFirmwareUploadDlg::rowOf(const char *partName) const
{
    // The search does not modify anything, so the const overload reuses the non-const one.
    return const_cast<CFirmwareUploadDlg *>(this)->rowOf(partName);
}

QLabel *CFirmwareUploadDlg::partLabel(const char *partName) const
{
    const Row *row = rowOf(partName);
    return row ? row->label : nullptr;
}

QProgressBar *CFirmwareUploadDlg::partBar(const char *partName) const
{
    const Row *row = rowOf(partName);
    return row ? row->bar : nullptr;
}

void CFirmwareUploadDlg::partChosen(const FIRMWARE_PART &part, std::uint64_t barMaximum)
{
    Row *row = rowOf(part.name);
    if (!row)
        return;
    // A bar counts in int: an image beyond that is shown in coarser steps.
    row->scale = barMaximum / INT_MAX + 1;
    // Example: barMaximum 5,000,000,000 over INT_MAX 2,147,483,647 gives 2, so the scale is 3 and
    // the range is 0..1,666,666,666. The scale is 1 only for barMaximum below INT_MAX; at exactly
    // INT_MAX it is already 2.
    row->bar->setRange(0, static_cast<int>(barMaximum / row->scale));
    row->bar->setValue(0);
    // The chunk is drawn in the part's own red, green and blue.
    row->bar->setStyleSheet(QStringLiteral("QProgressBar { border: 1px solid palette(mid); text-align: center; }"
                                           "QProgressBar::chunk { background-color: rgb(%1, %2, %3); }")
                                .arg(part.red)
                                .arg(part.green)
                                .arg(part.blue));
}

void CFirmwareUploadDlg::partLabelChanged(const FIRMWARE_PART &part, const char *label)
{
    if (Row *row = rowOf(part.name))
        row->label->setText(QString::fromLatin1(label));
}

void CFirmwareUploadDlg::progressed(const FIRMWARE_PART &part, std::uint64_t count)
{
    // Dividing by the same scale as the range keeps the value within the bar while count stays at
    // or below barMaximum.
    if (Row *row = rowOf(part.name))
        row->bar->setValue(static_cast<int>(count / row->scale));
}

void CFirmwareUploadDlg::settling(int waitMs)
{
    // The wait is rounded up to whole seconds: 1 ms and 1000 ms both show 1, and 1001 ms shows 2.
    m_status->setText(QString::asprintf(msg::kMakingSureEveryFrameWasAnswered, (waitMs + 999) / 1000));
}

void CFirmwareUploadDlg::finished(int result)
{
    // Only UPLOAD_DONE yields the restart text; every other result says the instrument was not
    // programmed.
    m_status->setText(QString::fromLatin1(result == UPLOAD_DONE ? msg::kPleaseRestartInstrument
                                                                : msg::kInstrumentNotProgrammed));
    // Renaming the button switches reject() from cancelling to accepting.
    m_button->setText(QString::fromLatin1(msg::kCloseButton));
}
