#pragma once

#include <QIcon>
#include <QString>

namespace vellora {

// The pictures of the commands, drawn here in the given ink so they follow the skin. An
// action without a picture of its own gets a null icon.
[[nodiscard]] QIcon actionIcon(const QString &actionName, const QColor &ink, const QColor &accent);

} // namespace vellora
