// A Qt platform plugin such as another user would plant where Qt might look
// for one (a platforms/ folder beside the program, or one a planted qt.conf
// names): it says so the moment it is loaded, and ends the program if it is
// asked for a platform.
#include <qpa/qplatformintegrationplugin.h>

#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((constructor)) void loaded() { std::fputs("the planted plugin was loaded\n", stderr); }

}  // namespace

class PlantedPlugin : public QPlatformIntegrationPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QPlatformIntegrationFactoryInterface_iid FILE "planted_plugin.json")

public:
    QPlatformIntegration* create(const QString&, const QStringList&) override {
        std::fputs("the planted plugin ran\n", stderr);
        std::_Exit(3);
    }
};

#include "planted_plugin.moc"
