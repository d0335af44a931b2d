// placeholder removed once the core lands
