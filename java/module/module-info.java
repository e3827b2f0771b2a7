/**
 * Gamepad input through the stickwire native library: the raw contract of
 * {@code NativeGamepad}, the polled state of {@code Gamepads} and the standard
 * layout of {@code StandardGamepads}. The module carries the natives for
 * Windows, macOS and Linux and loads the one for its platform; it needs
 * nothing but {@code java.base}. On Java 22 and later, grant it native access
 * ({@code --enable-native-access=com.corvanite.input.gamepad}).
 */
module com.corvanite.input.gamepad {
    exports com.corvanite.input.gamepad;
}
