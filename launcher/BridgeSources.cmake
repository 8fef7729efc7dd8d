# The bridge's sources (its request handling, without the window or the
# embedded page), paths from the launcher's folder: the launcher's core
# library and the bridge's fuzz target both build from this one list.
set(MRVN_LAUNCHER_BRIDGE_SOURCES
  src/config/AppConfig.cpp
  src/bridge/BodyCheck.cpp
  src/bridge/Bridge.cpp
  src/bridge/FileStore.cpp
  src/bridge/FolderLock.cpp
  src/bridge/HttpDownload.cpp
  src/bridge/HttpScope.cpp
  src/bridge/PathScope.cpp
  src/bridge/ProgramStart.cpp
  src/bridge/Report.cpp)
