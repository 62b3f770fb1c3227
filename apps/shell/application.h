#pragma once
// The application object: the application base plus the process-wide
// preferences.

#include "apps/shell/application_base.h"

namespace omb {

class JobManager;

class Application : public ApplicationBase {
    Q_OBJECT
public:
    Application(int& argc, char** argv, bool gui);
    ~Application() override;

    static Application* instance();
    // The single job manager, made on first use; null without an application.
    static JobManager* jobManager();

protected:
    void updateConsoleColors() override;

private:
    JobManager* jobManager_ = nullptr;
};

// Registers the Qt resources compiled into the program (icons, style sheets).
void registerResources();

} // namespace omb
