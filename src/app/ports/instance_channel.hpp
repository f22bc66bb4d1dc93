#pragma once

namespace ostrel {

// What a start needs of the system so that one address file has one
// window: a claim on the file that the system drops when the process ends,
// however it ends (a crash leaves nothing behind that blocks), and a way to
// reach the process that holds it. One channel per address file, named by
// InstanceName.
class InstanceChannel {
 public:
  virtual ~InstanceChannel() = default;
  // Claims the file for this process and starts listening for later
  // starts. False while another running copy holds the claim.
  virtual bool Claim() = 0;
  // Asks the copy that holds the claim to bring its window to the front
  // (restored, with the focus), letting it take the foreground. True once it
  // answered that it did.
  virtual bool AskToShow() = 0;
};

}  // namespace ostrel
