// A minimal C# host: connects, prints one look at the tracking state, then
// takes what is queued of the trigger presses. Build and run with Mono:
//   mcs -out:HalvexHost.exe HalvexHost.cs Halvex.cs
//   mono HalvexHost.exe            (HalvexHost.exe.config maps "Halvex" to libHalvex.so.1)
using System;
using System.Globalization;

public static class HalvexHost
{
    // The invariant culture: 0.25 prints as "0.25" whatever the host's locale.
    private static string Text(double value) => value.ToString("G9", CultureInfo.InvariantCulture);

    private static string Role(uint? device) => device.HasValue ? device.Value.ToString() : "none";

    public static int Main()
    {
        int error = Halvex.Init();
        if (error != 0)
        {
            // IsOpenVRConnected read as the one-byte C bool it is; read as four
            // bytes it would see the error's high byte for errors above 255.
            Console.WriteLine($"connection refused: error {error} (connected: " +
                              (Halvex.IsConnected() ? "yes" : "no") + ")");
            return 1;
        }
        Console.WriteLine("connected: " + (Halvex.IsConnected() ? "yes" : "no"));
        Console.WriteLine("left controller: " + Role(Halvex.LeftController()));
        Console.WriteLine("right controller: " + Role(Halvex.RightController()));

        uint trackers = Halvex.TrackerCount();
        Console.WriteLine($"generic trackers: {trackers}");
        for (int n = 0; n < trackers; ++n)
        {
            int device = (int)Halvex.TrackerIndex(n);
            double[] p = Halvex.Position(device);
            double[] m = Halvex.PoseMatrix(device);  // copied out of the library's buffer
            Console.WriteLine($"  tracker {device}: position ({Text(p[0])}, {Text(p[1])}, {Text(p[2])})," +
                              $" pose [{string.Join(" ", Array.ConvertAll(m, Text))}]");
        }

        // Each call takes one event; the array is freed with the C runtime's free().
        for (int polls = 0; polls < 16; ++polls)
        {
            double[] press = Halvex.TriggerPress();
            if (press != null)
            {
                Console.WriteLine($"trigger pressed at ({Text(press[0])}, {Text(press[1])}, {Text(press[2])})");
            }
        }
        return 0;
    }
}
