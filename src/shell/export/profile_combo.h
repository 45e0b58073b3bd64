#pragma once

#include "color/icc_profile.h"

#include <QString>

#include <vector>

class QComboBox;

namespace vellora {

// Fills a profile list of a window from the installed profiles. The list is recognised by
// its objectName ("srgbprofil", "srgbprofilnew": RGB; "scmykprofil", "scmykprofilnew":
// CMYK); the items show the descriptions and keep each profile's path beside them. The
// preferred entry is selected. The soft-proof settings and the CMYK export share this.
void fillProfileCombo(QComboBox *list, const std::vector<ProfileEntry> &installed);

// The path of the list's selected profile, or empty when nothing is selected.
[[nodiscard]] QString selectedProfileFile(const QComboBox *list);

// A filter of the form "Description (*.a;*.b)|*.a;*.b|..." as a file dialog takes it.
[[nodiscard]] QString dialogFilter(const std::string &pipeFilter);

} // namespace vellora
