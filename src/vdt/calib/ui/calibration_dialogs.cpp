/*
 * Maps each CalibrationDialog kind to its dialog and runs it modally on the stack. Both calfactor
 * kinds open CAveragesDlg; the Halbrook kind uses the customer variant and the host's main window
 * as parent. Paint calibration opens CPaintCalibrationDlg under the view.
 */
#include "vdt/calib/ui/calibration_dialogs.h"

#include "vdt/calib/ui/averages_dlg.h"
#include "vdt/calib/ui/paint_calibration_dlg.h"
#include "vdt/report/ui/report_view.h"

void RunCalibrationDialog(CalibrationDialog kind, CReportView &view, const CalibrationDialogHost &host)
{
    switch (kind) {
    case CalibrationDialog::Calfactors:
    case CalibrationDialog::HalbrookCalfactors: {
        const bool customer = kind == CalibrationDialog::HalbrookCalfactors;
        CAveragesDlg dialog(customer ? CAveragesModel::Variant::Customer : CAveragesModel::Variant::General, view,
                            host.profile, host.prompter, host.printer, host.startupFolder,
                            customer ? host.mainWindow : &view);
        // exec's result is ignored; the dialog is destroyed when this case ends.
        dialog.exec();
        break;
    }
    case CalibrationDialog::PaintCalibration: {
        CPaintCalibrationDlg dialog(view, host.prompter, host.printer, &view);
        dialog.exec();
        break;
    }
    }
}
