#pragma once
// The window of an empirical-calibration document: a sub-window of fixed size holding the
// view, which shows the analyzer's serial number at the top, the sheet with the Elements,
// Regions and Equations pages, and the link buttons Test, Connect, Disconnect and Settings
// for the program's one serial port. The window saves its document (File > Save, Save As)
// and asks before it closes with changes not saved.

#include "vdt/calib/empirical_doc.h"
#include "vdt/framework/ui/document_frame.h"

#include <QTabWidget>

#include <memory>
#include <string>

class CEmpElementsPage;
class CEmpEqnPage;
class CEmpPage;
class CEmpROIPage;
class CSerialNumberLabel;
class InstrumentLink;
class Profile;
class Prompter;
class QPushButton;

class CEmpiricalSheet : public QTabWidget {
    Q_OBJECT
public:
    CEmpiricalSheet(CEmpiricalDoc &document, InstrumentLink &link, Prompter &prompter, QWidget *parent = nullptr);
    ~CEmpiricalSheet() override;

    CEmpiricalDoc &GetDocument() const { return m_Document; }
    CEmpElementsPage *elementsPage() const { return m_pElements; }
    CEmpROIPage *regionsPage() const { return m_pRegions; }
    CEmpEqnPage *equationsPage() const { return m_pEquations; }
    CEmpPage *page(int index) const;
    // Shows a page as a click on its tab does: the page shown is left, the new one shown.
    void SetActivePage(int index);

private:
    void OnPageChanged(int index);

    CEmpiricalDoc &m_Document;
    CEmpElementsPage *m_pElements;
    CEmpROIPage *m_pRegions;
    CEmpEqnPage *m_pEquations;
    int m_nActive = -1;
};

class CEmpiricalView : public QWidget {
    Q_OBJECT
public:
    CEmpiricalView(CEmpiricalDoc &document, InstrumentLink &link, Profile &profile, Prompter &prompter,
                   QWidget *parent = nullptr);

    // Builds the window: the first two pages made, the Elements page shown.
    void OnInitialUpdate();
    void OnConnect();
    void OnDisconnect();
    void OnTest();
    void OnSettings();
    void EnableLinkButtons(bool portOpen);

    CEmpiricalSheet *sheet() const { return m_pSheet; }
    CSerialNumberLabel *serialNumber() const { return m_pSerial; }
    QPushButton *button(const char *objectName) const;

protected:
    bool event(QEvent *event) override;

private:
    CEmpiricalDoc &m_Document;
    InstrumentLink &m_Link;
    Profile &m_Profile;
    Prompter &m_Prompter;
    CSerialNumberLabel *m_pSerial;
    CEmpiricalSheet *m_pSheet;
};

class CEmpiricalChildFrame : public DocumentFrame {
    Q_OBJECT
public:
    // Opens the file, or a new untitled document when the path is empty; null when the
    // file did not open (the user has been told why). startupFolder holds elementNames.h.
    static CEmpiricalChildFrame *open(ShellServices &shell, InstrumentLink &link, const std::string &startupFolder,
                                      const std::string &path);

    static constexpr int kWidth = 910;
    static constexpr int kHeight = 600;

    CEmpiricalDoc *document() const { return m_Document.get(); }
    CEmpiricalView *view() const { return m_pView; }

    bool OnFileSave() override;
    bool OnFileSaveAs() override;

private:
    CEmpiricalChildFrame(ShellServices &shell, InstrumentLink &link, std::unique_ptr<CEmpiricalDoc> document);
    void updateTitle();

    std::unique_ptr<CEmpiricalDoc> m_Document;
    CEmpiricalView *m_pView = nullptr;
};
