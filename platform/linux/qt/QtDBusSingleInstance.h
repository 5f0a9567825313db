#pragma once

#include <QString>

#include <memory>

#include "platform/SingleInstance.h"

namespace quillet::platform::qt {

// One copy per session over the session D-Bus: the first copy owns a well-known name and answers
// org.freedesktop.Application.Activate on its object; a later copy finds the name taken and calls Activate on the
// owner. A QCoreApplication must exist.
class QtDBusSingleInstance final : public SingleInstance {
 public:
  // `serviceName` such as "app.quillet.Dictate"; the object path is derived from it ("/app/quillet/Dictate").
  explicit QtDBusSingleInstance(QString serviceName);
  ~QtDBusSingleInstance() override;

  QtDBusSingleInstance(const QtDBusSingleInstance&) = delete;
  QtDBusSingleInstance& operator=(const QtDBusSingleInstance&) = delete;

  [[nodiscard]] Expected<Claim> claim() override;

  [[nodiscard]] QString objectPath() const;

 private:
  class ApplicationObject;

  QString serviceName_;
  std::unique_ptr<ApplicationObject> object_;
};

}  // namespace quillet::platform::qt
