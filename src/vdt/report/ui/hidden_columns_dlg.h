#pragma once
// "Hidden Columns": the columns hidden in one report's file, of which the user picks one
// to show again. OK without a choice asks for one and stays open.

#include "common/string_arrays.h"

#include <QDialog>
#include <string>

class Prompter;
class QListWidget;

class CHiddenColumnsDlg : public QDialog {
    Q_OBJECT
public:
    CHiddenColumnsDlg(const CStringArrayEx &names, Prompter &prompter, QWidget *parent = nullptr);

    // The name chosen at OK.
    const std::string &chosenName() const { return m_strChosen; }
    QListWidget *list() const { return m_list; }

public slots:
    void accept() override;

private:
    Prompter &m_prompter;
    QListWidget *m_list;
    std::string m_strChosen;
};
