module com.example.padloop {
    requires com.corvanite.input.gamepad;
}
