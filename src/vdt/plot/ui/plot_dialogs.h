#pragma once
// The plot's two dialogs: "Resolution" (the visible maxima) and "Spectrum Properties"
// (the spectra of the plot with their colours), and the colour list of the latter.

#include "vdt/plot/plot_spectrum.h"

#include <QDialog>
#include <QListWidget>

class CPlotView;
class PlotViewState;
class Prompter;
class QLabel;
class QLineEdit;
class QPushButton;

// A list whose items carry a colour, drawn as a swatch before the text.
class CColorListBox : public QListWidget {
    Q_OBJECT
public:
    using QListWidget::QListWidget;
    QListWidgetItem *insertColorItem(int row, const QString &text, PlotColor color);
    static PlotColor itemColor(const QListWidgetItem *item);
};

class CResolutionDlg : public QDialog {
    Q_OBJECT
public:
    CResolutionDlg(PlotViewState &state, Prompter &prompter, QWidget *parent = nullptr);
    QLineEdit *xEdit() const { return m_x; }
    QLineEdit *yEdit() const { return m_y; }

public slots:
    // Takes both limits into the plot and closes, or shows why not and stays open.
    void accept() override;

private:
    PlotViewState &m_state;
    QLineEdit *m_x;
    QLineEdit *m_y;
};

class CSpectrumPropertiesDlg : public QDialog {
    Q_OBJECT
public:
    CSpectrumPropertiesDlg(CPlotView &view, Prompter &prompter, QWidget *parent = nullptr);
    CColorListBox *list() const { return m_list; }
    QString countText() const;

public slots:
    void OnColor();
    void OnRemove();

private:
    void fill();

    CPlotView &m_view;
    Prompter &m_prompter;
    CColorListBox *m_list;
    QLabel *m_count;
};
