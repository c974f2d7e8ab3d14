#pragma once
// Where the program keeps its files: the settings file in the user's
// configuration folder and the previous-measurement store in the data folder,
// both under "QuiverscopeRecorder", following the XDG variables.
#include <QString>

namespace quiver {

// $XDG_CONFIG_HOME/QuiverscopeRecorder (default ~/.config/QuiverscopeRecorder).
QString ConfigDir();
// $XDG_DATA_HOME/QuiverscopeRecorder (default ~/.local/share/QuiverscopeRecorder).
QString DataDir();
// ConfigDir()/QUIVERSCOPERECORDER.ini
QString SettingsFilePath();
// DataDir()/PreMeasure.Quiver
QString PreviousMeasurementPath();
// Creates the folder of `filePath` if it does not exist; false on failure.
bool EnsureParentDir(const QString& filePath);

} // namespace quiver
