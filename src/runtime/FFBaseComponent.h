// The common base of Quorvex's media components (logger, encoder, probe, player).
#pragma once

namespace qv {

class TFFBaseComponent {
 public:
  TFFBaseComponent() = default;
  TFFBaseComponent(const TFFBaseComponent&) = delete;
  TFFBaseComponent& operator=(const TFFBaseComponent&) = delete;
  virtual ~TFFBaseComponent() = default;
};

}  // namespace qv
