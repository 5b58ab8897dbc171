// jsdom has no AnimationEvent; React then listens for the prefixed
// "webkitAnimationEnd" instead of the "animationend" that browsers send.
if (!("AnimationEvent" in window)) {
  Object.defineProperty(window, "AnimationEvent", {
    value: class AnimationEvent extends Event {},
    configurable: true,
  });
}
