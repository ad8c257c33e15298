#pragma once
// The report's calibration dialogs as the shell runs them on a report view's request:
// the averages dialog with the view as its parent (general variant) or with the main
// window as its parent (customer variant), and the paint-calibration dialog with the view
// as its parent. Each runs modally; its result is not looked at.

#include "vdt/framework/ui/shell_services.h"

#include <string>

class CReportView;
class Profile;
class Prompter;
class QPrinter;
class QWidget;

struct CalibrationDialogHost {
    Profile &profile;
    Prompter &prompter;
    QPrinter &printer;
    std::string startupFolder; // holds the reference files and globalCalfactors.txt
    QWidget *mainWindow = nullptr;
};

void RunCalibrationDialog(CalibrationDialog kind, CReportView &view, const CalibrationDialogHost &host);
