#pragma once
// The four pages of the options sheet. Each reads its settings when it is first shown,
// marks itself modified when the user changes one, and writes them when the sheet is
// applied, with what applying does to the open windows and to the port.

#include "link/ui/comm_port_dlg.h"
#include "vdt/shell/options.h"

#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

class InstrumentLink;
class Profile;
class Prompter;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QListWidget;
class QMdiArea;
class QPushButton;
class QRadioButton;

// What the pages work with; the application fills it.
struct OptionSheetContext {
    Profile *profile = nullptr;
    Prompter *prompter = nullptr;
    InstrumentLink *link = nullptr;
    // Where the plot windows are (the Spectra page reloads and closes them).
    QMdiArea *workspace = nullptr;
    // Every open report reads the paint colours again.
    std::function<void()> reloadReportColors;
    // The system's serial ports; tests give their own.
    CCommPortDlg::PortLister listPorts;
    // The colour dialog preset with a colour (COLORREF); nothing on Cancel.
    std::function<std::optional<std::uint32_t>(std::uint32_t current, QWidget *parent)> chooseColor;
};

class COptionPage : public QWidget {
    Q_OBJECT
public:
    explicit COptionPage(const OptionSheetContext &context, QWidget *parent = nullptr);
    // The page has been shown (and read its settings); only such pages are applied.
    bool isInitialised() const { return m_initialised; }
    // Reads the settings into the controls; the first showing does it.
    void initialise();
    virtual void OnApply() = 0;

signals:
    // A control changed a setting: Apply becomes available.
    void modified();

protected:
    virtual void OnInitDialog() = 0;
    void SetModified() { emit modified(); }
    void showEvent(QShowEvent *event) override;

    const OptionSheetContext &m_context;

private:
    bool m_initialised = false;
};

// A small box filled with a colour (COLORREF).
class CColorSwatch : public QWidget {
    Q_OBJECT
public:
    explicit CColorSwatch(QWidget *parent = nullptr);
    void setColor(std::uint32_t colorRef);
    std::uint32_t color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::uint32_t m_color = 0;
};

class COGeneralPage : public COptionPage {
    Q_OBJECT
public:
    explicit COGeneralPage(const OptionSheetContext &context, QWidget *parent = nullptr);
    void OnApply() override;

    QCheckBox *multipleWindowsBox() const { return m_multipleWindows; }
    QCheckBox *loadHiddenBox() const { return m_loadHidden; }
    QCheckBox *promptHiddenBox() const { return m_promptHidden; }
    QCheckBox *showLodBox() const { return m_showLod; }
    QRadioButton *englishButton() const { return m_english; }
    QRadioButton *otherButton() const { return m_other; }
    QComboBox *exportTypeBox() const { return m_exportType; }

protected:
    void OnInitDialog() override;

private:
    QCheckBox *m_multipleWindows;
    QCheckBox *m_loadHidden;
    QCheckBox *m_promptHidden;
    QCheckBox *m_showLod;
    QRadioButton *m_english;
    QRadioButton *m_other;
    QButtonGroup *m_language;
    QComboBox *m_exportType;
};

class COReportPage : public COptionPage {
    Q_OBJECT
public:
    explicit COReportPage(const OptionSheetContext &context, QWidget *parent = nullptr);
    void OnApply() override;

    QListWidget *hiddenList() const { return m_hidden; }
    QPushButton *unhideButton() const { return m_unhide; }
    QPushButton *unhideAllButton() const { return m_unhideAll; }
    QPushButton *defaultColorsButton() const { return m_defaults; }
    // The "..." buttons: 0 Positive, 1 Negative, 2 NULL.
    QPushButton *chooseButton(int row) const { return m_choose[row]; }
    const PaintColorOptions &colors() const { return m_colors; }

protected:
    void OnInitDialog() override;

private:
    void showColors();
    void chooseColor(int row);

    QListWidget *m_hidden;
    QPushButton *m_unhide;
    QPushButton *m_unhideAll;
    QPushButton *m_defaults;
    QPushButton *m_choose[3] = {};
    CColorSwatch *m_swatch[3] = {};
    PaintColorOptions m_colors;
};

class COPlotPage : public COptionPage {
    Q_OBJECT
public:
    explicit COPlotPage(const OptionSheetContext &context, QWidget *parent = nullptr);
    void OnApply() override;

    QCheckBox *showGridBox() const { return m_showGrid; }
    QCheckBox *singleWindowBox() const { return m_singleWindow; }
    QCheckBox *showLegendBox() const { return m_showLegend; }
    QCheckBox *autoPeakLabelsBox() const { return m_autoPeakLabels; }
    QCheckBox *persistPeakLabelsBox() const { return m_persistPeakLabels; }
    QPushButton *restoreColorsButton() const { return m_restore; }
    const PlotOptions &options() const { return m_options; }

protected:
    void OnInitDialog() override;

private:
    void takeBoxes();
    void showColors();

    QCheckBox *m_showGrid;
    QCheckBox *m_singleWindow;
    QCheckBox *m_showLegend;
    QCheckBox *m_autoPeakLabels;
    QCheckBox *m_persistPeakLabels;
    QPushButton *m_restore;
    CColorSwatch *m_background;
    CColorSwatch *m_grid;
    CColorSwatch *m_text;
    CColorSwatch *m_axis;
    PlotOptions m_options;
};

class COCommPage : public COptionPage {
    Q_OBJECT
public:
    explicit COCommPage(const OptionSheetContext &context, QWidget *parent = nullptr);
    void OnApply() override;

    QComboBox *portBox() const { return m_port; }
    QComboBox *baudRateBox() const { return m_baudRate; }
    QPushButton *connectButton() const { return m_connect; }
    QPushButton *testButton() const { return m_test; }
    QPushButton *disconnectButton() const { return m_disconnect; }

protected:
    void OnInitDialog() override;

private:
    void updateButtons();
    // The port name and rate the boxes hold; the port's own where a box holds none.
    std::string chosenPortName() const;
    int chosenBaudRate() const;

    QComboBox *m_port;
    QComboBox *m_baudRate;
    QPushButton *m_connect;
    QPushButton *m_test;
    QPushButton *m_disconnect;
    QString m_shownPort;
    bool m_filling = false;
};
