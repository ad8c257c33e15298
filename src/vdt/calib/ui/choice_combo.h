#pragma once
// A drop-down list shown from the ChoiceList that keeps it: its items with their data and
// its selection, without the signals a user's choice sends.

#include "vdt/calib/choice_list.h"

class QComboBox;

void fillCombo(QComboBox *combo, const ChoiceList &list);
