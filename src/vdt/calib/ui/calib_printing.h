#pragma once
// The one-page printouts of the calibration dialogs: an optional heading, then lines of a
// label and its value, in Arial of a given height. Positions and the font height are in
// the printer units the printouts were laid out in (600 to the inch) and are scaled to the
// printer's own resolution.

#include <QAbstractPrintDialog>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

class Prompter;
class QPrinter;
class QWidget;

// The print dialog the printouts use: all pages, no page numbers, no selection, no print
// to file. False when the user cancelled; tests replace it.
using CalibPrintDialog = std::function<bool(QPrinter &printer, QAbstractPrintDialog::PrintDialogOptions options)>;
bool runCalibPrintDialog(QPrinter &printer, QWidget *parent);

struct CalibPrintout {
    QString jobName;          // the print document's name
    int fontHeight = 70;      // printer units
    QString heading;          // drawn at the first line when not empty, then three lines down
    std::vector<std::pair<QString, QString>> lines; // label at x 330, value at x 750
};

// Prints the page on the printer as it is set up; false when it could not start or could
// not be written into its file (which then says why, and an earlier file stays).
bool printCalibPage(QPrinter &printer, const CalibPrintout &printout, Prompter &prompter);
