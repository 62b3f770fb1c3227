#pragma once
// The process-wide settings record: the "main/" keys the shell reads at
// start-up and writes back at exit.

#include <QColor>
#include <QString>

namespace omb {

class SettingsStore;

struct Preferences {
    QString language = "en";
    bool logEnable = false;
    QString logPath;
    bool checkUpdates = true;
    bool enableRichConsole = true;
    QColor defaultModelColor{128, 128, 176, 255};
    int projectCompression = 6;
    bool projectKeepKeypoints = false;
    bool projectKeepDepthMaps = true;
    bool projectAbsolutePaths = false;
    bool stripCameraExt = true;
    bool attachMarkers = false;
    bool refineMarkers = false;
    bool subdivideTasks = true;
    bool subdivideMatchPhotos = true;
    bool subdivideAlignCameras = true;
    bool subdivideBuildDepthMaps = true;
    bool subdivideBuildPointCloud = true;
    bool subdivideBuildTiledModel = true;
    bool subdivideBuildDem = true;
    bool subdivideBuildOrthomosaic = true;
    bool loadXmpCalibration = true;
    bool loadXmpOrientation = false;
    bool loadXmpAccuracy = false;
    bool loadXmpShutter = false;
    bool loadXmpAntenna = false;
    QString networkHost = "127.0.0.1";
    int networkPort = 5840;
    QString networkRootPath;
    bool networkEnable = false;
    int workitemSizeCameras = 20;
    int workitemSizePairs = 80;
    int workitemSizeTiles = 10;
    int maxWorkgroupSize = 100;
    bool cloudEnable = false;
    QString cloudLogin;
    bool stealthMouseEnable = false;
    QString stealthMousePort;
    bool stealthVMouseEnable = false;
    QString stealthVMousePort;
    bool spaceMouseEnable = false;
    double mouseSensitivityTranslation = 1.0;
    double mouseSensitivityRotation = 1.0;
    bool invertTx = false, invertTy = false, invertTz = false;
    bool invertRx = false, invertRy = false, invertRz = false;

    void load(SettingsStore& store);
    // Writes each key against a default record: defaults never stored are left out.
    void store(SettingsStore& store) const;
    // Makes this the process-wide record and applies what changed.
    void apply() const;

    bool operator==(const Preferences& other) const = default;
};

// The process-wide record.
const Preferences& preferences();

} // namespace omb
