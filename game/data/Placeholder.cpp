// placeholder removed once the game lands
