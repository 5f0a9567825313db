#include "platform/linux/qt/QtDBusSingleInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QVariantMap>

namespace quillet::platform::qt {

namespace {

constexpr const char* kApplicationInterface = "org.freedesktop.Application";
// How long a second start waits for the first copy to answer before it gives up on it.
constexpr int kActivateTimeoutMilliseconds = 3000;

}  // namespace

// The running copy's org.freedesktop.Application object. Activate and Open bring it forward (the agent opens no
// files); ActivateAction names actions it does not have.
class QtDBusSingleInstance::ApplicationObject final : public QDBusVirtualObject {
 public:
  explicit ApplicationObject(QtDBusSingleInstance& owner) : owner_(owner) {}

  [[nodiscard]] QString introspect(const QString&) const override {
    return QStringLiteral(
        "<interface name=\"org.freedesktop.Application\">"
        "<method name=\"Activate\"><arg type=\"a{sv}\" name=\"platform_data\" direction=\"in\"/></method>"
        "<method name=\"Open\"><arg type=\"as\" name=\"uris\" direction=\"in\"/>"
        "<arg type=\"a{sv}\" name=\"platform_data\" direction=\"in\"/></method>"
        "<method name=\"ActivateAction\"><arg type=\"s\" name=\"action_name\" direction=\"in\"/>"
        "<arg type=\"av\" name=\"parameter\" direction=\"in\"/>"
        "<arg type=\"a{sv}\" name=\"platform_data\" direction=\"in\"/></method>"
        "</interface>");
  }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != QLatin1String(kApplicationInterface)) return false;
    if (message.member() == QLatin1String("Activate") || message.member() == QLatin1String("Open")) {
      connection.send(message.createReply());
      // Queued on this object, so the owner hears it on the main loop and not at all once it is gone.
      QMetaObject::invokeMethod(
          this, [this] { owner_.onActivate(); }, Qt::QueuedConnection);
      return true;
    }
    connection.send(message.createErrorReply(
        QDBusError::NotSupported, QStringLiteral("no action named ") + message.arguments().value(0).toString()));
    return true;
  }

 private:
  QtDBusSingleInstance& owner_;
};

QtDBusSingleInstance::QtDBusSingleInstance(QString serviceName) : serviceName_(std::move(serviceName)) {}

QtDBusSingleInstance::~QtDBusSingleInstance() {
  if (object_) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(objectPath());
    bus.unregisterService(serviceName_);
  }
}

QString QtDBusSingleInstance::objectPath() const {
  return QLatin1Char('/') + QString(serviceName_).replace(QLatin1Char('.'), QLatin1Char('/'));
}

Expected<SingleInstance::Claim> QtDBusSingleInstance::claim() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return Claim::noSession;
  auto object = std::make_unique<ApplicationObject>(*this);
  if (!bus.registerVirtualObject(objectPath(), object.get())) {
    return Error("cannot export " + objectPath().toStdString() + " on the session bus");
  }
  if (bus.registerService(serviceName_)) {
    object_ = std::move(object);
    return Claim::claimed;
  }
  bus.unregisterObject(objectPath());

  QDBusMessage activate = QDBusMessage::createMethodCall(
      serviceName_, objectPath(), QLatin1String(kApplicationInterface), QStringLiteral("Activate"));
  activate << QVariantMap();
  const QDBusMessage reply = bus.call(activate, QDBus::Block, kActivateTimeoutMilliseconds);
  if (reply.type() == QDBusMessage::ErrorMessage) {
    return Error("the running copy did not answer: " + reply.errorMessage().toStdString());
  }
  return Claim::handedToRunningCopy;
}

}  // namespace quillet::platform::qt
